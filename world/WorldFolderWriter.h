#pragma once

#include <filesystem>

class ToolWorldDefinition;

// Writes an editable world as a folder people can edit by hand: "symbols.txt" with the symbols
// and productions, and one OBJ file per production with children, holding a box per child
// (PlacementBox) and the child's exact transform beside it. Models stay where they are; the
// text names them relative to the folder. Files of the same names are replaced, all at once
// when every one has been written, so that a failure leaves the folder as it was; a name that
// is a symbolic link is replaced itself, never followed.
//
// Throws WorldFolder::ConversionException, before writing anything, listing everything the text
// form cannot hold: a name that is empty, holds white space, begins with "#", or holds a "."
// while naming a child; two symbols of one name; the fade in and out, which has no word in the
// text; a threshold or transform that its text would not read back as; a model path with white
// space or a backslash. Throws ToolWorldDefinition::SaveException when a file cannot be written.
void WriteWorldFolder(const ToolWorldDefinition& world, const std::filesystem::path& folder);
