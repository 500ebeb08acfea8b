// What the three hosted controls share: reading their initial properties
// from the creation data, answering property requests, raising events to
// the parent and telling their state to tools outside the process.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "hosted_controls.h"

namespace activex {

// The "DISPID=VALUE" lines of the creation data that CREATESTRUCT's
// lpCreateParams points at (a WORD of the block's size first); lines that
// are not of that form are left out.
std::vector<std::pair<DISPID, std::string>> creation_properties(const CREATESTRUCTA* cs);

// A whole decimal or 0x hex number (with a sign) in the text.
bool parse_number(const std::string& text, LONG* out);

// The number a put gives: VT_I2, VT_I4 and VT_BOOL as they are, VT_BSTR when
// its text is a number. False when it gives none.
bool number_of(const AXPROPERTY& value, LONG* out);

// A get's answer.
BOOL answer_number(AXPROPERTY* out, VARTYPE vt, LONG value);
BOOL answer_text(AXPROPERTY* out, const std::string& text);

// Sends AXN_EVENT to the control's parent; the arguments are given by address.
void raise(HWND hwnd, DISPID dispid, std::initializer_list<std::pair<VARTYPE, void*>> args = {});

// Appends "propN=VALUE" for the control's state description.
void state_line(std::string& out, DISPID dispid, const std::string& value);
// Copies the lines into the buffer of the state-lines request.
LRESULT answer_state_lines(const std::string& lines, WPARAM room, LPARAM buffer);

std::string hex_colour(COLORREF c);

void register_dial();
void register_text();
void register_indicator();

}  // namespace activex
