// Whole text files written so that a reader sees the old file or the whole
// new one: the sweep's result files and manifests, request traces and tree
// files.
#pragma once

#include <filesystem>
#include <string>

namespace taviron {

// Writes the text beside its target and renames it into place, so a reader
// sees the whole file or none. Throws UserError naming the file on failure.
void write_text_atomically(const std::filesystem::path& file, const std::string& text);

}  // namespace taviron
