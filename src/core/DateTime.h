#pragma once

namespace pellucid::core {

// A point in time as a day count since 1899-12-30, with the time of day as
// the fraction; this is how dates are stored in the program's files.
using TDateTime = double;

// The current local date and time.
TDateTime Now();

}  // namespace pellucid::core
