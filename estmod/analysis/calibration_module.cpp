// Loading the calibration's solver module: the program's own directory first
// (a build), then the installation's library directory beside the program's
// (an installed tree moved elsewhere), then the directory it was installed in. The handle is the object's: each
// calibration loads and unloads it, so the process keeps no state of its own for it.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "estmod/analysis/calibration_solver.h"

namespace estmod::analysis {
namespace {

std::string own_directory() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  const std::string exe(path, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/'));
}

}  // namespace

SolverModule::SolverModule() {
  const std::string own = own_directory();
  for (const std::string& dir : {own, own + "/../" ESTMOD_MODULE_LIBDIR, std::string(ESTMOD_MODULE_DIR)}) {
    if (dir.empty() || dir.front() != '/') continue;
    const std::string path = dir + "/" + kSolverModule;
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ != nullptr) break;
    const char* e = ::dlerror();
    if (why_.empty()) why_ = e != nullptr ? e : path + ": cannot be loaded";
  }
  if (handle_ == nullptr) return;
  why_.clear();
  void* entry = ::dlsym(handle_, kSolverEntry);
  if (entry == nullptr) {
    why_ = std::string(kSolverModule) + " has no entry " + kSolverEntry;
    return;
  }
  using Entry = Minimize (*)();
  minimize_ = reinterpret_cast<Entry>(entry)();
}

SolverModule::~SolverModule() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

}  // namespace estmod::analysis
