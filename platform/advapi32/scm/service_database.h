// The service database: each service is a key under HKLM
// SYSTEM\CurrentControlSet\Services with its Type, Start, ErrorControl,
// ImagePath, DisplayName and ObjectName values. The manager reads the key
// whenever it needs it, so changes made to the registry directly (as the
// uninstaller does) are seen at once.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace scm {

inline constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";

struct ServiceConfig {
  std::string name;
  DWORD type = 0;
  DWORD start = SERVICE_DEMAND_START;
  DWORD error_control = SERVICE_ERROR_NORMAL;
  std::string image_path;
  std::string display_name;
  std::string object_name;
  std::string group;
  std::vector<std::string> dependencies;
};

// A change of configuration: SERVICE_NO_CHANGE and absent strings leave a value as it is.
struct ConfigChange {
  DWORD type = SERVICE_NO_CHANGE;
  DWORD start = SERVICE_NO_CHANGE;
  DWORD error_control = SERVICE_NO_CHANGE;
  std::optional<std::string> image_path;
  std::optional<std::string> display_name;
  std::optional<std::string> object_name;
  std::optional<std::string> group;
  std::optional<std::vector<std::string>> dependencies;
};

// The service `name`; nullopt with `*error` ERROR_SERVICE_DOES_NOT_EXIST
// when there is no such key or the key describes no service (no Type).
std::optional<ServiceConfig> read_service(const std::string& name, DWORD* error);
// The services' key names, in the registry's order.
std::vector<std::string> service_names();

// Checks numbers and names as CreateServiceA and ChangeServiceConfigA do; ERROR_SUCCESS or the error.
DWORD check_config(const ServiceConfig& c);
DWORD create_service(const ServiceConfig& c);
DWORD change_service(const std::string& name, const ConfigChange& change);
// Removes the service's key and everything below it.
DWORD delete_service(const std::string& name);

// The account a service runs as: SYSTEM for LocalSystem (or none), else the name given.
std::string account_of(const ServiceConfig& c);

}  // namespace scm
