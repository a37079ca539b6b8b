#pragma once

// Checks of statistics that come from outside the run: a project file may
// hold records of the wrong class or of an unknown type where statistics,
// report items or output records belong, and restoring a backup must not
// silently replace an input that was changed after the run.

#include <string>
#include <string_view>

namespace pellucid::engine {
class TStatistics;
}

namespace pellucid::batch {

// The text of the row that replaces the rows of damaged statistics; %s
// takes what is wrong.
inline constexpr std::string_view kStatisticsDamaged =
    "The statistics of this item are damaged and are not shown (%s)";

// Empty for sound statistics; otherwise what is wrong with them (the first
// fault found, sub-items included).
std::string StatisticsDamage(const engine::TStatistics& statistics);

// Whether the document's input differs from what the run left there: its
// size differs from the result the run wrote over it, or it was modified
// after the run ended. An input that no longer exists has not changed.
bool InputChangedSinceRun(const engine::TStatistics& statistics);

// Copies the backup file over the document's input file. False with the
// system error code when it failed.
bool RestoreFromBackup(const engine::TStatistics& statistics, int& errorCode);

}  // namespace pellucid::batch
