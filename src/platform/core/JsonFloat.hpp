#pragma once

namespace platform {

// nlohmann-json holds every number with a point as a double, so a float put in as it is prints
// with the double's digits (0.1f as 0.10000000149011612). Put in as the double its own shortest
// text reads as, it prints with the float's digits and reads back as the same float.
class JsonFloat {
  public:
    static double Of(float f);
};

}  // namespace platform
