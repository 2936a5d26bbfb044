// The text form of intermediate files that the probe tools irdump and
// irbuild share: irdump prints it, irbuild writes the same bytes back from it.
// The format is described at the top of irdump.cpp.
#pragma once
#include <string>

#include "ir.h"

std::string irheaderline(const IrHeader &hdr);
std::string irrecordline(const IrRecord &rec);
std::string irtreetext(const IrTree &tree);
std::string irtypetext(const IrType &type);
std::string irnamefield(const IrName &name);

// Writes the bytes that one text line stands for. Blank lines and lines
// starting with '#' write nothing. False with err set when the line is bad.
bool irparseline(const std::string &line, IrOut &out, std::string &err);
// Every line of a text ('\r' before '\n' ignored); each bad line adds
// "LINE: message\n" to errs and writes nothing. True when no line was bad.
bool irparsetext(const std::string &text, IrOut &out, std::string &errs);
