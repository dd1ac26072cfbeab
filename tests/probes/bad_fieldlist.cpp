// Built by the test of lists the compiler parses, with FIELD_LIST defined on
// the command line as a list's text: a well-formed list builds, a malformed
// one stops the build.
#include "estmod/cards/fieldlist_notation.h"

constexpr const estmod::FieldList& kList = estmod::field_list<FIELD_LIST>;

int main() { return kList.nodes().empty() ? 1 : 0; }
