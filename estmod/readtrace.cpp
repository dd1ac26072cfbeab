// The one trace and read context of a run.
#include "estmod/readtrace.h"

namespace estmod {
namespace {
ReadTrace* g_trace = nullptr;
ReadContext g_context;
}  // namespace

void attach_trace(ReadTrace* trace) { g_trace = trace; }
ReadTrace* read_trace() { return g_trace; }
void set_read_context(const ReadContext& c) { g_context = c; }
const ReadContext& read_context() { return g_context; }

}  // namespace estmod
