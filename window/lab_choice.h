#pragma once

#include <QString>

namespace platform
{

// What a user chose to join a lab with: the lab's address as typed, this bench's name, and
// whether Home Assistant is told of the inputs.
struct LabChoice {
    QString address;
    QString bench;
    bool announce = false;
};

// The last choice that started publishing, kept between runs of either meter (a student who
// joins with one finds the lab again in the other).
class LabChoiceMemory
{
  public:
    // The remembered choice; before any, no address and the computer's name as the bench's
    // (when it makes a bench name at all).
    LabChoice Recalled() const;
    void Remember(const LabChoice &choice);
};

} // namespace platform
