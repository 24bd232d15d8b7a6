// Shared helpers of the simulation tests: the shipped definitions, built once, and metres.
#pragma once

#include <cstdint>
#include <memory>

#include "qv_data/data.h"
#include "qv_sim/defs.h"

namespace qv::test {

inline const std::shared_ptr<const Defs>& shared_defs() {
  static const auto defs = std::make_shared<const Defs>(data::build_defs());
  return defs;
}

inline Fixed metres(std::int64_t m) { return Fixed::from_int(m); }

}  // namespace qv::test
