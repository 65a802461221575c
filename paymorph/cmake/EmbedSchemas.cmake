# Writes OUTPUT, a C++ source holding the bytes of every .xsd file of
# SCHEMA_DIR unchanged, with a lookup by file name. Run with cmake -P.
file(GLOB schema_files "${SCHEMA_DIR}/*.xsd")
list(SORT schema_files)
set(arrays "")
set(rows "")
set(index 0)
foreach(schema_file ${schema_files})
  get_filename_component(schema_name "${schema_file}" NAME)
  file(READ "${schema_file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char kBytes${index}[] = {\n${bytes}};\n")
  string(APPEND rows "    {\"${schema_name}\", kBytes${index}, sizeof(kBytes${index})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from the schema files at build time; do not edit.
#include \"xml/EmbeddedSchemaFiles.h\"

#include <cstddef>

namespace Paymorph {

namespace {

${arrays}
struct FileRow {
    const char* name;
    const unsigned char* bytes;
    size_t size;
};

const FileRow kFiles[] = {
${rows}};

} // namespace

std::optional<std::string_view> findEmbeddedSchemaFile(std::string_view fileName)
{
    for (const FileRow& row : kFiles) {
        if (fileName == row.name) {
            return std::string_view(reinterpret_cast<const char*>(row.bytes), row.size);
        }
    }
    return std::nullopt;
}

} // namespace Paymorph
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
