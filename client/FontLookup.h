#pragma once
// The interface's font, found on the system at run time rather than at a path compiled in, so
// an installed or moved game finds it wherever the distribution keeps its fonts.
#include <string>

namespace client {

// A TrueType file of DejaVu Sans (Debian's fonts-dejavu-core): as fontconfig matches it, else in
// the standard data folders ($XDG_DATA_DIRS, by default /usr/local/share and /usr/share).
// Empty when neither has one; `looked` then says where it looked.
std::string FindInterfaceFont(std::string& looked);

}  // namespace client
