// Speech files for tests: a tiny stand-in speech model made with Debian's python3-onnx (same
// input and output names, types and shapes as the real one), and small vocabulary, lexicon and
// voice-style files. The model's audio is a 200 Hz tone, 2400 samples per token, whose level
// is style[0] + speed / 2.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audio_fixtures.h"

namespace qv::test {

// The runtime library the build fetched; the tests point QV_ORT at it.
inline const char* test_runtime_library() { return QV_TEST_ORT; }

inline bool python_onnx_available() {
  static const bool available =
      std::system("/usr/bin/python3 -c 'import onnx, numpy' >/dev/null 2>&1") == 0;
  return available;
}

// Makes the model whose output is named `output` once per test run; nothing when python3-onnx
// is missing.
inline std::optional<std::filesystem::path> built_model(const std::string& output) {
  static ScratchDir models;
  const std::filesystem::path file = models / (output + ".onnx");
  if (std::filesystem::exists(file)) return file;
  if (!python_onnx_available()) return std::nullopt;
  const std::filesystem::path script = models / "make_model.py";
  write_file(script, R"(import sys
import numpy as np
from onnx import helper, TensorProto, numpy_helper, save
K = 2400
wave = (0.3 * np.sin(2 * np.pi * 200 * np.arange(K) / 24000)).astype(np.float32).reshape(1, K)
init = [numpy_helper.from_array(wave, 'wave'),
        numpy_helper.from_array(np.array([0], np.int64), 'zero'),
        numpy_helper.from_array(np.array([1], np.int64), 'one'),
        numpy_helper.from_array(np.array([1], np.int64), 'axis1'),
        numpy_helper.from_array(np.array([0.5], np.float32), 'half')]
nodes = [helper.make_node('Shape', ['tokens'], ['shape']),
         helper.make_node('Slice', ['style', 'zero', 'one', 'axis1'], ['s0']),
         helper.make_node('Mul', ['speed', 'half'], ['sp']),
         helper.make_node('Add', ['s0', 'sp'], ['gain']),
         helper.make_node('Mul', ['wave', 'gain'], ['tone']),
         helper.make_node('Tile', ['tone', 'shape'], [sys.argv[2]])]
graph = helper.make_graph(nodes, 'speech',
    [helper.make_tensor_value_info('tokens', TensorProto.INT64, [1, 'n']),
     helper.make_tensor_value_info('style', TensorProto.FLOAT, [1, 256]),
     helper.make_tensor_value_info('speed', TensorProto.FLOAT, [1])],
    [helper.make_tensor_value_info(sys.argv[2], TensorProto.FLOAT, [1, None])], init)
model = helper.make_model(graph, opset_imports=[helper.make_opsetid('', 13)])
model.ir_version = 8
save(model, sys.argv[1])
)");
  const std::string command =
      "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "' " + output;
  if (std::system(command.c_str()) != 0 || !std::filesystem::exists(file)) return std::nullopt;
  return file;
}

// Writes the model with output `output` to `file`; false when python3-onnx is missing.
inline bool make_test_model(const std::filesystem::path& file, const std::string& output = "audio") {
  const std::optional<std::filesystem::path> built = built_model(output);
  if (!built) return false;
  std::filesystem::create_directories(file.parent_path());
  std::filesystem::copy_file(*built, file, std::filesystem::copy_options::overwrite_existing);
  return true;
}

// voices.bin with one record per name, every style row starting with `level`.
inline std::vector<std::uint8_t> voices_file(const std::vector<std::string>& names, float level,
                                             std::uint32_t count_field) {
  std::vector<std::uint8_t> out = {'Q', 'V', 'V', 'O'};
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(count_field >> (8 * i)));
  for (const std::string& name : names) {
    std::vector<std::uint8_t> record(16 + 510 * 256 * 4, 0);
    std::memcpy(record.data(), name.data(), std::min<std::size_t>(name.size(), 16));
    for (std::size_t row = 0; row < 510; ++row) {
      std::memcpy(record.data() + 16 + row * 1024, &level, 4);
    }
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

// Vocabulary, lexicons and voices for "Hello, world." and friends (model not included).
inline void write_speech_files(const std::filesystem::path& voice) {
  write_file(voice / "vocab.txt",
             "h\t1\n\u0259\t2\nl\t3\no\t4\n\u028A\t5\nw\t6\n\u025D\t7\nd\t8\n,\t9\n.\t10\n \t11\n"
             "\u00E6\t12\nt\t13\nk\t14\ns\t15\n");
  write_file(voice / "lex_us.txt", "hello\th\u0259lo\u028A\nworld\tw\u025Dld\ncat\tk\u00E6t\n");
  write_file(voice / "lex_gb.txt", "hello\th\u0259l\u0259\u028A\nworld\tw\u025Dld\n");
  write_file(voice / "voices.bin", voices_file({"am_michael", "bm_fable"}, 0.1f, 2));
}

}  // namespace qv::test
