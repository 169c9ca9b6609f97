#include "platform/ansi_code_page.h"

namespace vexlor {

// The games' files come from Windows, where Windows-1252 is the code page of
// the Western languages the games were sold in.
const AnsiTable& SystemAnsiTable() { return Windows1252Table(); }

}  // namespace vexlor
