# qv_embed_bytes(target file header function): compiles `file` into `target` as a byte array
# behind `function` (declared in `header`, returning std::span<const std::uint8_t>). The source is
# written when CMake configures, and again only when the file changes.
function(qv_embed_bytes target file header function)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Sixteen bytes a line keeps the generated file readable in a diff or an editor.
  string(REPEAT "0x..," 16 line)
  string(REGEX REPLACE "(${line})"
         "\\1\n" bytes "${bytes}")
  string(REGEX MATCH "^(.*)::([^:]+)$" _ "${function}")
  set(ns "${CMAKE_MATCH_1}")
  set(fn "${CMAKE_MATCH_2}")
  get_filename_component(name "${file}" NAME_WE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${name}.cpp")
  file(CONFIGURE OUTPUT "${out}" CONTENT "// Generated from ${file} by cmake/embed_bytes.cmake; do not edit.
#include \"${header}\"

namespace ${ns} {
namespace {
constexpr std::uint8_t kBytes[] = {
${bytes}};
}  // namespace

std::span<const std::uint8_t> ${fn}() { return kBytes; }

}  // namespace ${ns}
" @ONLY)
  target_sources(${target} PRIVATE "${out}")
endfunction()
