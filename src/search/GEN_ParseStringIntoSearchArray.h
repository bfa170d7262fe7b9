#pragma once
// Splits one free-text criterion at its commas and appends one search term per piece to
// gSearchTerms / giSearchTermCount, in left-to-right order, each with the given criterion name.
//
// A piece between two commas is trimmed and dropped when empty; the text after the last comma is
// trimmed and dropped when empty, except that when that comma is the first character of the text
// or directly follows another comma, the text after it keeps its leading spaces. A text without a
// comma is appended whole, exactly as passed. Only the comma separates terms.
//
// Returns true when the text was scanned to its end, false when a run-time error made the
// procedure leave early (the terms appended so far stay in the list).

#include <QString>

namespace errors {
class Protocol;
}

bool GEN_ParseStringIntoSearchArray(const QString& criterion, const QString& text);

// Appends one term to gSearchTerms / giSearchTermCount as four statements of the caller's
// protocol: count up, grow the list keeping its entries, set the criterion, set the term.
void GEN_AppendSearchTerm(errors::Protocol& p, const QString& criterion, const QString& term);
