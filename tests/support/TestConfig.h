#pragma once
// Configurations for kinds made in tests (config.ini as a test needs it).
#include <memory>
#include <string>

#include "platform/Config.h"

namespace qm::test {

// A configuration with one config.ini value set.
inline std::shared_ptr<TAppConfig> ConfigWith(const std::string& section, const std::string& key,
                                              const std::string& value) {
  auto c = std::make_shared<TAppConfig>();
  c->SetValue(section, key, value);
  return c;
}

// A configuration with config.ini's DefaultFieldType set.
inline std::shared_ptr<TAppConfig> ConfigWithDefaultFieldType(const std::string& type) {
  auto c = std::make_shared<TAppConfig>();
  c->DefaultFieldType = type;
  return c;
}

}  // namespace qm::test
