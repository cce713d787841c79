#pragma once

#include "core/record_line.h"
#include "trend/session_store.h"

#include <functional>
#include <string_view>
#include <vector>

namespace trend
{

// Hands every reading of the session to `line`, in time order over all curves (curve i being
// input inputs[i]), as record lines of the given format, with the CSV header first. Stops and
// returns false as soon as `line` does.
bool WriteSession(const SessionStore &store, const std::vector<int> &inputs,
                  core::RecordFormat format, const std::function<bool(std::string_view)> &line);

} // namespace trend
