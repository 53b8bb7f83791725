// A file name on the progress bar, measured and cut in a terminal's columns
// rather than in bytes: a name in UTF-8 may hold characters of several bytes
// (è, ü), East Asian wide ones of two columns (模型) and combining marks of
// none, and a name that is not UTF-8 at all must not reach the terminal as
// broken sequences.
#pragma once

#include <cstddef>
#include <string>

namespace quarnel::host::batch {

// The end of `text` in at most `columns` terminal columns, with "..." in
// front where it is cut (from 4 columns on), so that the file's own name
// stays in view. The result is well-formed UTF-8 whatever `text` held: each
// byte that is not part of a well-formed UTF-8 sequence, and each character
// a terminal does not print as it is (control characters, C1 ones included,
// and those it knows no width for), becomes '?'. The cut falls between
// characters, and a wide character that would straddle it is left out, so
// the result can be a column short of `columns`. The measure does not depend
// on the user's locale.
std::string terminalTail(const std::string &text, std::size_t columns);

// `text` whole for a line a terminal or a log may show: each control
// character, C0 (ESC among them), DEL and C1 (CSI, U+009B, starts an escape
// sequence too), becomes '?'. C1 is replaced in its UTF-8 form and as a
// byte from 0x80 to 0x9F outside UTF-8, which a terminal in an 8-bit
// character set takes for it. Everything else is kept as it is, so that a
// name stays as recognisable as the user's terminal makes it.
std::string printable(const std::string &text);

}  // namespace quarnel::host::batch
