// What the leak checker of the sanitizer build must not report: system libraries that keep
// allocations until the process ends. The software OpenGL driver, the WebGPU library and ONNX
// Runtime do, and so does the D-Bus library that SDL opens for the desktop's services. Linked
// into the game and into the tests that start it, so both look only at our own code.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\n"
         "leak:libgallium\n"
         "leak:libEGL_mesa.so\n"
         "leak:libwebgpu_wrapper.so\n"
         "leak:libdbus-1.so\n"
         "leak:libonnxruntime.so\n";
}
