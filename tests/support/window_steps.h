#pragma once

// What a user does in either meter window, for the tests and the benchmarks alike.

// Picks COM1 in the port list as a click on its first item does: the serial component is set to
// port 1, and quadmeter's button, greyed until a port is picked, comes alive.
template <class Form> void PickCom1(Form &form)
{
    form.Puerto->setCurrentIndex(0);
    emit form.Puerto->activated(0);
}
