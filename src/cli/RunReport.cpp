/*
 * Turns a finished run's statistics into text for the terminal and into a JSON report. Both walk
 * the documents from RunDocuments: PrintRunOutcome lists folder and document report items filtered
 * by verbosity, optional detail rows and table, folder summaries and totals, while JsonReport
 * builds one object of documents, folders, totals and exit status that WriteJsonReport writes out.
 * Report items are classed as notice, warning or error by ClassOf, which listing, filtering and
 * JSON all share. Utf8SequenceLength checks UTF-8 for JsonString and TerminalText, which pass
 * valid characters through and escape other bytes.
 */
#include "cli/RunReport.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <ostream>
#include <sstream>

#include "batch/AggrConvOpt.h"
#include "batch/BatchConvOpt.h"
#include "batch/BatchRun.h"
#include "cli/RunCommand.h"
#include "engine/OutputFileInfo.h"
#include "engine/Statistics.h"
#include "platform/SafeWrite.h"

namespace pellucid::cli {
namespace {

using engine::TStatistics;

enum class TItemClass { icNotice, icWarning, icError };

// The warning kind is a warning, any other kind of 4 or more an error, and the rest notices.
TItemClass ClassOf(int kind) {
  if (kind == batch::kReportWarning) return TItemClass::icWarning;
  return kind >= 4 ? TItemClass::icError : TItemClass::icNotice;
}

const char* ClassName(TItemClass c) {
  switch (c) {
    case TItemClass::icNotice: return "notice";
    case TItemClass::icWarning: return "warning";
    case TItemClass::icError: break;
  }
  return "error";
}

// Quiet shows only errors, normal hides notices, verbose shows all three.
bool Shown(TItemClass c, TVerbosity verbosity) {
  switch (verbosity) {
    case TVerbosity::vbQuiet: return c == TItemClass::icError;
    case TVerbosity::vbNormal: return c != TItemClass::icNotice;
    case TVerbosity::vbVerbose: break;
  }
  return true;
}

// Visits the report items in order, skipping null entries, and passes each item's class and short
// description.
template <typename F>
void ForEachReport(const TStatistics& stats, F&& f) {
  for (int i = 0; i < stats.ErrorMessages.Count(); ++i)
    if (const auto* item = stats.ErrorMessages.At<engine::TReportItem>(i))
      f(ClassOf(item->ReportKind()), item->ShortDescription);
}

bool HasWarning(const TStatistics& stats) {
  bool found = false;
  ForEachReport(stats, [&](TItemClass c, const std::string&) {
    found = found || c == TItemClass::icWarning;
  });
  return found;
}

// Message texts break lines with CR LF; on a terminal each further line is
// indented under the first.
std::string ForTerminal(std::string text, const std::string& indent) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Trailing CR and LF were dropped first, so no empty indented line ends the text; each CR LF
  // becomes a newline plus indent, and the search resumes past the inserted text: "a\r\nb" with
  // four spaces becomes "a\n    b", the next search starting at 6.
  for (size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 1 + indent.size())
    text.replace(p, 2, "\n" + indent);
  return text;
}

// A document is listed when it failed, raised a warning, or (verbose) has
// any report item; quiet lists only failed documents with errors.
void PrintDocument(const TStatistics& stats, TVerbosity verbosity, std::ostream& out) {
  // Quiet overrides the warning rule, so a successful document with warnings is not listed; once
  // listed, only the items Shown allows print under its status line.
  const bool failed = stats.ErrorCode != engine::kStatusNoErrors;
  bool listed = failed || HasWarning(stats);
  if (verbosity == TVerbosity::vbQuiet) listed = failed;
  if (verbosity == TVerbosity::vbVerbose) listed = listed || stats.ErrorMessages.Count() > 0;
  if (!listed) return;
  out << stats.InputFileName << ": " << engine::StatusText(stats.ErrorCode) << '\n';
  PrintReports(stats, verbosity, out);
}

void JsonString(std::ostream& out, const std::string& text) {
  out << '"';
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // JSON is UTF-8: a byte that is not part of a UTF-8 character is
      // written as the character of the same number.
      if (const size_t n = Utf8SequenceLength(text, i)) {
        out << text.substr(i, n);
        i += n - 1;
      } else {
        char code[8];
        std::snprintf(code, sizeof code, "\\u%04x", c);
        out << code;
      }
      continue;
    }
    switch (c) {
      case '"': out << "\\\""; break;
      case '\\': out << "\\\\"; break;
      case '\n': out << "\\n"; break;
      case '\r': out << "\\r"; break;
      case '\t': out << "\\t"; break;
      default:
        if (c < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", c);
          out << code;
        } else {
          out << static_cast<char>(c);
        }
    }
  }
  out << '"';
}

// A date-time value (days since 1899-12-30, local time) as ISO 8601 without
// a zone; empty when it was never set.
std::string IsoTime(core::TDateTime value) {
  if (value <= 0) return {};
  // Shifts the day count to seconds since the Unix epoch and rounds to whole milliseconds before
  // splitting; gmtime_r applies no zone, so the local time's fields come out as stored.
  const double seconds = std::round((value - 25569.0) * 86400.0 * 1000.0) / 1000.0;
  const auto whole = static_cast<time_t>(std::floor(seconds));
  const int ms = static_cast<int>(std::lround((seconds - std::floor(seconds)) * 1000.0)) % 1000;
  std::tm parts{};
  gmtime_r(&whole, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, ms);
  return text;
}

void JsonReports(std::ostream& out, const TStatistics& stats) {
  out << "\"reports\": [";
  bool first = true;
  ForEachReport(stats, [&](TItemClass c, const std::string& text) {
    out << (first ? "" : ", ") << "{\"kind\": \"" << ClassName(c) << "\", \"text\": ";
    JsonString(out, text);
    out << '}';
    first = false;
  });
  out << ']';
}

void JsonDocument(std::ostream& out, const TStatistics& stats) {
  out << "    {\"input\": ";
  JsonString(out, stats.InputFileName);
  out << ", \"results\": [";
  for (int i = 0; i < stats.OutputFileNames2.Count(); ++i) {
    const auto* file = stats.OutputFileNames2.At<engine::TOutputFileInfo>(i);
    if (!file) continue;
    out << (i ? ", " : "") << "{\"file\": ";
    JsonString(out, file->Filename);
    out << ", \"size\": " << file->Filesize << '}';
  }
  out << "], \"inputSize\": " << stats.TotalInputSize()
      << ", \"outputSize\": " << stats.TotalOutputSize() << ", \"ratio\": " << stats.Ratio()
      << ", \"status\": " << stats.ErrorCode << ", \"statusText\": ";
  JsonString(out, std::string(engine::StatusText(stats.ErrorCode)));
  out << ", \"start\": ";
  JsonString(out, IsoTime(stats.StartTime()));
  out << ", \"end\": ";
  JsonString(out, IsoTime(stats.EndTime()));
  char seconds[32];
  // ProcessingTime is in days, so it is scaled by 86400; 0.000 when the start time was never set.
  std::snprintf(seconds, sizeof seconds, "%.3f",
                stats.StartTime() > 0 ? stats.ProcessingTime() * 86400.0 : 0.0);
  out << ", \"seconds\": " << seconds << ", ";
  JsonReports(out, stats);
  out << '}';
}

}  // namespace

void PrintReports(const TStatistics& stats, TVerbosity verbosity, std::ostream& out) {
  ForEachReport(stats, [&](TItemClass c, const std::string& text) {
    if (Shown(c, verbosity))
      out << "  " << ClassName(c) << ": " << ForTerminal(text, "    ") << '\n';
  });
}

// A document counts as failed when ErrorCode differs from kStatusNoErrors and separately as having
// warnings, so one document can add to both.
TRunTotals CountTotals(const std::vector<const TStatistics*>& documents) {
  TRunTotals totals;
  for (const TStatistics* d : documents) {
    ++totals.documents;
    totals.inputSize += d->TotalInputSize();
    totals.outputSize += d->TotalOutputSize();
    if (d->ErrorCode != engine::kStatusNoErrors) ++totals.failed;
    if (HasWarning(*d)) ++totals.withWarnings;
  }
  return totals;
}

std::string TotalsLine(const TRunTotals& t) {
  std::ostringstream line;
  line << "Total: " << t.documents << (t.documents == 1 ? " document, " : " documents, ")
       << t.inputSize << " -> " << t.outputSize << " bytes (" << t.Ratio() << "%), " << t.failed
       << " failed, " << t.withWarnings << " with warnings";
  return line.str();
}

// Folders with report items print first, then each document by PrintDocument's rules; quiet stops
// there. Otherwise come the detail rows and table when asked, one line per folder item and the
// totals line when any document ran.
void PrintRunOutcome(const batch::TBatchConvOpt& project, batch::TRunKind kind,
                     TVerbosity verbosity, bool details, bool table, std::ostream& out) {
  const auto documents = RunDocuments(project);
  for (int i = 0; i < project.Count(); ++i) {
    const TStatistics* stats = project.Item(i)->Statistics();
    if (stats && stats->IsFolder && stats->ErrorMessages.Count() > 0) {
      out << stats->InputFileName << ":\n";
      PrintReports(*stats, verbosity, out);
    }
  }
  for (const TStatistics* doc : documents) PrintDocument(*doc, verbosity, out);
  if (verbosity == TVerbosity::vbQuiet) return;
  if (details) PrintStatisticsRows(project, kind, out);
  if (table) PrintSummaryTable(documents, out);
  for (int i = 0; i < project.Count(); ++i) {
    const TStatistics* stats = project.Item(i)->Statistics();
    if (!stats || !stats->IsFolder) continue;
    out << stats->InputFileName << ": " << stats->SubItems.Count() << " of "
        << stats->TotalFilesInDirectory << " documents, " << stats->TotalInputSize() << " -> "
        << stats->TotalOutputSize() << " bytes (" << stats->Ratio() << "%), "
        << engine::StatusText(stats->ErrorCode) << '\n';
  }
  if (!documents.empty()) out << TotalsLine(CountTotals(documents)) << '\n';
}

std::string JsonReport(const batch::TBatchConvOpt& project, batch::TRunKind kind,
                       int exitStatus) {
  std::ostringstream out;
  const auto documents = RunDocuments(project);
  out << "{\n  \"documents\": [\n";
  for (size_t i = 0; i < documents.size(); ++i) {
    JsonDocument(out, *documents[i]);
    out << (i + 1 < documents.size() ? ",\n" : "\n");
  }
  // Only folders of items taking part in this run; the separators put each folder on its own line
  // and give "[]" when none was written.
  out << "  ],\n  \"folders\": [";
  bool first = true;
  for (int i = 0; i < project.Count(); ++i) {
    const batch::TAggrConvOpt& item = *project.Item(i);
    const TStatistics* stats = item.Statistics();
    if (!batch::TBatchRun::TakesPart(item, kind) || !stats || !stats->IsFolder) continue;
    out << (first ? "\n" : ",\n") << "    {\"input\": ";
    JsonString(out, stats->InputFileName);
    out << ", \"found\": " << stats->TotalFilesInDirectory
        << ", \"documents\": " << stats->SubItems.Count() << ", \"status\": " << stats->ErrorCode
        << ", \"statusText\": ";
    JsonString(out, std::string(engine::StatusText(stats->ErrorCode)));
    out << ", ";
    JsonReports(out, *stats);
    out << '}';
    first = false;
  }
  const TRunTotals t = CountTotals(documents);
  out << (first ? "" : "\n  ") << "],\n  \"totals\": {\"documents\": " << t.documents
      << ", \"inputSize\": " << t.inputSize << ", \"outputSize\": " << t.outputSize
      << ", \"ratio\": " << t.Ratio() << ", \"failed\": " << t.failed
      << ", \"withWarnings\": " << t.withWarnings << "},\n  \"exitStatus\": " << exitStatus
      << "\n}\n";
  return out.str();
}

// The whole JSON text is built in memory first and written in one call; on failure its message is
// wrapped with the file name.
bool WriteJsonReport(const std::string& file, const batch::TBatchConvOpt& project,
                     batch::TRunKind kind, int exitStatus, std::string& error) {
  std::string message;
  if (platform::WriteFileSafely(file, JsonReport(project, kind, exitStatus), &message)) return true;
  error = "cannot write the report \"" + file + "\": " + message;
  return false;
}

// Length of the valid UTF-8 sequence at `at`, 1 for ASCII, else 0 for stray continuation or bad
// lead bytes, truncated sequences, overlong forms, surrogates and values above U+10FFFF. For C3 A9
// the lead keeps 0x03, the next byte adds 0x29, giving U+00E9, not below 0x80, so 2.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char c = byte(at);
  size_t n = 0;
  uint32_t min = 0;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, min = 0x10000;
  else return 0;
  if (at + n > text.size()) return 0;
  // 0x7F >> n keeps the lead's payload bits: 5 for two bytes, 4 for three, 3 for four.
  uint32_t code = c & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

std::string TerminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = Utf8SequenceLength(text, i);
    // C1 controls written as UTF-8 (U+0080 to U+009F) act like ESC [ on
    // some terminals.
    const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    // Printable ASCII, newline, tab and valid multibyte characters pass; any other byte becomes
    // \xNN and the scan moves one byte. For C2 9B the first byte gives \xc2, then 9B alone is no
    // valid sequence and gives \x9b; ESC gives \x1b.
    if (n == 1 && (c >= 0x20 || c == '\n' || c == '\t') && c != 0x7F) {
      out += static_cast<char>(c);
    } else if (n > 1 && !c1) {
      out.append(text.substr(i, n));
    } else {
      // As a shell would quote it: the bytes stay readable and do nothing.
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
      i += 1;
      continue;
    }
    i += n;
  }
  return out;
}

}  // namespace pellucid::cli
