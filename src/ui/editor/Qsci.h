#pragma once

// The editor control's headers. They use Qt's keywords, which this library
// turns off (the batch layer has variables named "signals"): they are
// lent for these headers only.

#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots
