/*
 * Builds the isql command that runs a script on a database as SYSDBA with character set UTF8.
 */
#include "tools/ToolCommand.h"

namespace odslift {

ToolCommand IsqlScriptCommand(Kit kit, const std::string& script, const std::string& database) {
    return ToolCommandOf(AsSysdba(Quoted(IsqlPath(kit)) + " -q -ch UTF8 -i " + Quoted(script) +
                                  " " + Quoted(PathForCommand(database))));
}

} // namespace odslift
