#include "session/SessionSides.h"

namespace qm {

namespace {
TSessionSides& Sides() {
  static TSessionSides sides;
  return sides;
}
}  // namespace

void SetSessionSides(const TSessionSides& sides) { Sides() = sides; }
const TSessionSides& SessionSides() { return Sides(); }

}  // namespace qm
