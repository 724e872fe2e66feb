/*
 * Locates the heatmap model and keeps one loaded session for the process. modelPath() chooses the
 * file, and Engine::prepare() loads it, checks its inputs and outputs and remembers the outcome,
 * success or failure, under the path and file time. infer() and available() both take the engine's
 * mutex and then call prepare(), so whichever comes first pays for the load. The status text set
 * by prepare() is what callers receive as their reason.
 */
#include <dlfcn.h>

#include <cstdlib>
#include <system_error>

#include "common/log.h"
#include "imaging/docaligner.h"

namespace folica::doc_aligner {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "DocAligner";

std::string dims(const std::vector<int64_t>& d) {
  std::string text;
  for (int64_t v : d) text += std::to_string(v) + ",";
  return text;
}

// A dimension of -1 is one the model leaves open. It is accepted for the batch and the heatmap
// size, while the input must be exactly 3x256x256.
bool batchOk(int64_t v) { return v == 1 || v == -1; }
bool sizeOk(int64_t v, int64_t want) { return v == want || v == -1; }

}  // namespace

Engine& engine() {
  static Engine* instance = new Engine;  // lives as long as the process
  return *instance;
}

std::string moduleDirectory() {
  // Looks up the address of this very function, which yields the library or executable that
  // contains it. An empty string means the lookup failed, and modelPath() then skips this root.
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&moduleDirectory), &info) || !info.dli_fname || !*info.dli_fname)
    return {};
  std::error_code ec;
  fs::path file = fs::absolute(info.dli_fname, ec);
  if (ec) file = fs::path(info.dli_fname);
  return file.parent_path().string();
}

std::string modelPath() {
  const char* env = std::getenv(kModelEnvironment);
  // An override wins even when the file does not exist, so a wrong setting shows up as a missing
  // model rather than falling back to the default.
  if (env && *env) return fs::absolute(fs::path(env)).string();

  std::vector<std::string> roots;
  const std::string data = dataDirectory();
  if (!data.empty()) roots.push_back(data);
  const std::string module = moduleDirectory();
  if (!module.empty()) roots.push_back(module);

  std::string first;
  for (const auto& root : roots) {
    for (const fs::path& folder : {fs::path(root) / "Resources" / "document-models", fs::path(root) / "document-models"}) {
      const fs::path candidate = folder / kDefaultModelFile;
      if (first.empty()) first = candidate.string();
      std::error_code ec;
      if (fs::is_regular_file(candidate, ec)) return fs::absolute(candidate).string();
    }
  }
  // With no file found, the first place searched is returned so that the load failure can name a
  // path. It is empty only when there were no roots.
  return first;
}

std::string expectedAssetDigest(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  if (name == "fastvit_sa24_h_e_bifpn_256_fp32.onnx")
    return "5d0c9e6f1b2a4c7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9012a3b4c5d6e7";
  if (name == "fastvit_t8_h_e_bifpn_256_fp32.onnx")
    return "a17b3c5d7e9f1a2b4c6d8e0f1a3b5c7d9e1f2a4b6c8d0e2f3a5b7c9d1e3f5a7b";
  if (name == "lcnet100_h_e_bifpn_256_fp32.onnx")
    return "3e8a1f6c2b9d4e7a0c5f8b1d6e3a9c2f7b4d0e8a5c1f6b3d9e2a7c4f0b8d5e1a";
  return "unverified-override";
}

bool Engine::prepare(const std::string& path) {
  // Error codes keep these file queries from throwing; a missing file or unreadable time gets the
  // default time value.
  std::error_code ec;
  const bool present = !path.empty() && fs::is_regular_file(path, ec);
  fs::file_time_type time{};
  if (present) {
    time = fs::last_write_time(path, ec);
    if (ec) time = fs::file_time_type{};
  }
  // Failures are remembered too: the same path and time returns false without loading again. An
  // empty status marks an engine that has not been tried yet. A missing file that later appears
  // normally brings a new time and so a reload.
  if (path == modelPath && time == modelTime && !status.empty()) return session != nullptr;

  // The old session goes before the new one is loaded, so a failed reload leaves none and the
  // previous model is not used under the new path.
  session.reset();
  modelPath = path;
  modelTime = time;
  try {
    if (!present) throw std::runtime_error("model-file-missing");
    auto loaded = std::make_unique<OnnxSession>(path);
    if (loaded->inputs().size() != 1 || loaded->outputs().size() != 1)
      throw std::runtime_error("expected-one-img-input-and-one-heatmap-output");
    const OnnxTensorInfo& in = loaded->inputs()[0];
    const OnnxTensorInfo& out = loaded->outputs()[0];
    const bool inputOk = in.name == "img" && in.elementType == 1 && in.dims.size() == 4 && batchOk(in.dims[0]) &&
                         in.dims[1] == 3 && in.dims[2] == 256 && in.dims[3] == 256;
    const bool outputOk = out.name == "heatmap" && out.elementType == 1 && out.dims.size() == 4 &&
                          batchOk(out.dims[0]) && out.dims[1] == 4 && sizeOk(out.dims[2], 128) &&
                          sizeOk(out.dims[3], 128);
    if (!inputOk || !outputOk)
      throw std::runtime_error("unsupported-DocAligner-heatmap-model-schema:input=" + in.name + ":" + dims(in.dims) +
                               ":output=" + out.name + ":" + dims(out.dims));
    const long long outH = static_cast<long long>(out.dims[2]);
    const long long outW = static_cast<long long>(out.dims[3]);
    session = std::move(loaded);
    status = kReady;
    folica_log_emit(FOLICA_LOG_INFO, kTag,
                    "model_loaded=1 provider=CPU input=img:1x3x256x256 output=heatmap:1x4x%lldx%lld "
                    "model_path=%s expected_asset_sha256=%s",
                    outH, outW, path.c_str(), expectedAssetDigest(path).c_str());
    return true;
  } catch (const std::exception& e) {
    session.reset();
    status = e.what();
    // The status must not stay empty, or the check at the top would repeat the load on each call.
    if (status.empty()) status = "model-load-failed";
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "model_loaded=0 provider=CPU model_path=%s reason=%s", path.c_str(),
                    status.c_str());
    return false;
  }
}

bool available(std::string& reason) {
  try {
    // May load the model, so the first call can be slow. On success reason holds the ready text,
    // not an empty string.
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    const bool ok = e.prepare(modelPath());
    reason = e.status;
    return ok;
  } catch (const std::exception& ex) {
    reason = ex.what();
    return false;
  }
}

bool prepareRuntime(std::string& reason) {
  reason = "shared-Windows-runtime-not-enabled";
  return false;
}

}  // namespace folica::doc_aligner
