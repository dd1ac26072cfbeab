// Loading the calibration's solver module: from the directory of the object
// this code is linked into (the program, or the Python extension), then the
// installation's library directory beside it (an installed tree moved
// elsewhere), then the directory it was installed in. The handle is the object's: each
// calibration loads and unloads it, so the process keeps no state of its own for it.
#include <dlfcn.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "estmod/analysis/calibration_solver.h"

namespace estmod::analysis {
namespace {

// The file mapped at an address, as the kernel names it (always a full path):
// for the program, which the loader names by the command as typed, and for an
// object loaded by a relative name, neither of which says where the file is.
std::string mapped_file(uintptr_t address) {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return "";
  std::string found;
  char line[PATH_MAX + 256];
  while (found.empty() && std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long low = 0, high = 0;
    int path_at = 0;
    if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &low, &high, &path_at) < 2 || path_at == 0) continue;
    if (address < low || address >= high || line[path_at] != '/') continue;
    found = line + path_at;
    while (!found.empty() && found.back() == '\n') found.pop_back();
  }
  std::fclose(maps);
  return found;
}

// The directory of the object whose code this is; never the current one.
std::string own_directory() {
  Dl_info info{};
  const auto* here = reinterpret_cast<const void*>(&mapped_file);
  std::string file;
  if (::dladdr(here, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] == '/') file = info.dli_fname;
  if (file.empty()) file = mapped_file(reinterpret_cast<uintptr_t>(here));
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? "" : file.substr(0, slash);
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
