// The icon of an installer: an .ico file's images as the PE resources that Windows shows for
// the executable and that the engine's window class loads (RT_ICON entries 1 to n and one
// RT_GROUP_ICON naming them), laid out as the section ".rsrc" at a given virtual address.
#pragma once

#include <cstdint>
#include <string>

// The resource group the engine's window class loads as its icon.
constexpr uint16_t kQKPackIconGroup = 111;

// The section's bytes for the .ico file's images, their data addresses relative to
// section_rva. False with a message when the file is no icon file (its directory, an image's
// size or offset outside the file, no image, more than 255) .
bool QKPackIconResources(const std::string &ico, uint32_t section_rva, std::string &r_section, std::string &r_error);
