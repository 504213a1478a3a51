// The host options a script or a caller sets by name.
#include <stdexcept>

#include "host/host.h"

namespace zevk::host {

using nlohmann::json;

namespace {

// Pairs an option's name with the bool member it sets, so one lookup serves every switch.
struct SwitchOption {
    const char* name;
    bool HostOptions::*field;
};

// Names match exactly and case-sensitively; a key not listed here is tried against the non-boolean
// options in fromJson.
constexpr SwitchOption kSwitches[] = {
    {"blockLink", &HostOptions::blockLink},
    {"genericFunction", &HostOptions::genericFunction},
    {"dworkRegistration", &HostOptions::dworkRegistration},
    {"dimensionSetter", &HostOptions::dimensionSetter},
    {"sizesCallOnly", &HostOptions::sizesCallOnly},
    {"refuseInputPorts", &HostOptions::refuseInputPorts},
    {"refuseOutputPorts", &HostOptions::refuseOutputPorts},
    {"dimensionSetterFails", &HostOptions::dimensionSetterFails},
};

// A linear scan that returns the matching entry, or nullptr so the caller can test the other
// option names.
const SwitchOption* findSwitch(const std::string& key) {
    for (const SwitchOption& s : kSwitches) {
        if (key == s.name) return &s;
    }
    return nullptr;
}

}  // namespace

// A null value gives default options; anything but an object, an unknown key, or a value of the
// wrong JSON type throws invalid_argument naming the offending key.
HostOptions HostOptions::fromJson(const json& j) {
    HostOptions o;
    if (j.is_null()) return o;
    if (!j.is_object()) throw std::invalid_argument("\"host\" must be an object");
    for (const auto& item : j.items()) {
        const std::string& key = item.key();
        const json& value = item.value();
        if (const SwitchOption* s = findSwitch(key)) {
            if (!value.is_boolean()) throw std::invalid_argument("host option \"" + key + "\" must be true or false");
            // Writes through the member pointer: "blockLink": true sets o.blockLink.
            o.*(s->field) = value.get<bool>();
        } else if (key == "modelName") {
            if (!value.is_string()) throw std::invalid_argument("host option \"modelName\" must be text");
            o.modelName = value.get<std::string>();
        } else if (key == "maxDWork") {
            if (!value.is_number_integer()) throw std::invalid_argument("host option \"maxDWork\" must be an integer");
            o.maxDWork = value.get<int>();
        } else if (key == "busTypes") {
            if (!value.is_object()) throw std::invalid_argument("host option \"busTypes\" must be an object");
            for (const auto& [name, id] : value.items()) {
                if (!id.is_number_integer()) throw std::invalid_argument("bus type \"" + name + "\" needs an integer id");
                // Each entry is stored under its name, overwriting any id the options already hold
                // for that name.
                o.busTypes[name] = id.get<int>();
            }
        } else {
            throw std::invalid_argument("unknown host option \"" + key + "\"");
        }
    }
    return o;
}

}  // namespace zevk::host
