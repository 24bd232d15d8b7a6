// The software OpenGL driver and the WebGPU library keep allocations until the process ends;
// the leak checker of the sanitizer build is told to look only at our own code.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\nleak:libgallium\nleak:libEGL_mesa.so\nleak:libwebgpu_wrapper.so\n";
}
