// The project's stacks as the capsule carries them: binary stack files. A binary stack file
// is taken as it is once it loads; a script-only stack text is loaded and saved as a binary
// stack file, through the engine's own reader and saver. Either way the stack's script must
// compile. Needs the engine set up (tools/engine/tool_engine.h) and the system services.
#pragma once

#include <string>

// The engine refuses to save its first main stack, the installer's own project; the packer
// loads a stack of its own first, so that the project's stacks can be saved.
bool QKPackBeginProject(std::string &r_error);

bool QKPackLoadStack(const std::string &path_utf8, const std::string &scratch_utf8, std::string &r_binary,
                     std::string &r_error);
