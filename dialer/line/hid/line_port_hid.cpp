// Finding, binding and driving the line units (see line_port_hid.h).
#include "dialer/line/hid/line_port_hid.h"

#include <algorithm>

#include "dialer/line/hid/hid_bus_hidraw.h"
#include "dialer/line/hid/hid_report_descriptor.h"

namespace doruzudo {

namespace {

// Channels are 1-based and every per-channel array is indexed with channel - 1, so this check
// guards each public entry that takes a channel from a caller; values 0, 9 and -1 stop here.
bool validChannel(int channel) {
  return channel >= 1 && channel <= kChannelCount;
}

}  // namespace

LinePortHid::LinePortHid(std::unique_ptr<HidBus> bus) : bus_(std::move(bus)) {
  // -1 marks "nothing selected": until bindDevices() chooses an index, bind() returns at once, so
  // rebindDevices() binds nothing.
  selected_.fill(-1);
  bus_->setChangeHandler([this] { devicesChanged(); });
  // This first pass runs before anyone can call addListener, so its Plugged events reach no
  // listener; a listener added later hears only later plugs, unplugs and bindings.
  devicesChanged();
}

LinePortHid::~LinePortHid() {
  // Clearing the handler first keeps the bus from calling devicesChanged on a port being torn
  // down; the members then go in reverse order, so the units' handles close before bus_ is
  // destroyed.
  bus_->setChangeHandler({});
}

// A device is known by path and instance together: the same path listed with another instance
// counts as the old device gone plus a new one arrived.
void LinePortHid::devicesChanged() {
  const std::vector<HidDeviceInfo> present = bus_->enumerate();
  std::map<QString, uint64_t> presentNow;  // path -> instance
  for (const HidDeviceInfo& info : present) presentNow[info.path] = info.instance;
  const auto stillThere = [&](const QString& path, uint64_t instance) {
    const auto it = presentNow.find(path);
    return it != presentNow.end() && it->second == instance;
  };

  // Non-line devices that left are forgotten, so a device later listed at their path is looked at
  // again by takeDevice.
  std::erase_if(otherDevices_,
                [&](const auto& entry) { return !stillThere(entry.first, entry.second); });
  // The paths are collected first because markUnplugged erases from pluggedUnits_, which would
  // break the loop over that map.
  std::vector<QString> gone;
  for (const auto& [path, unit] : pluggedUnits_) {
    if (!stillThere(path, unit->info.instance)) gone.push_back(path);
  }
  for (const QString& path : gone) markUnplugged(path);

  // Removals are handled before additions, so a unit replugged at /dev/hidraw7 with a new instance
  // has already left pluggedUnits_ and is taken here as a fresh candidate.
  for (const HidDeviceInfo& info : present) {
    if (!pluggedUnits_.count(info.path) && !otherDevices_.count(info.path)) takeDevice(info);
  }
}

void LinePortHid::takeDevice(const HidDeviceInfo& info) {
  const int channel = lineChannelOf(info.vendorId, info.productId);
  // lineChannelOf gives 0 for a device that is no line unit; it is remembered by path and instance
  // so later passes skip it.
  if (channel == 0) {
    otherDevices_[info.path] = info.instance;
    return;
  }
  auto unit = std::make_unique<Unit>();
  unit->info = info;
  unit->channel = channel;
  unit->name = DeviceName(info.vendorId, info.productId);
  // candidates_ owns the unit and never removes it, so this raw pointer, and any copy in bound_,
  // stays valid as long as the port lives.
  pluggedUnits_[info.path] = unit.get();
  candidates_[channel - 1].push_back(std::move(unit));
  // The name is read back through candidates_ because `unit` was moved into the vector on the line
  // above.
  notify({LineUnitEvent::Kind::Plugged, channel, candidates_[channel - 1].back()->name, info.path});
}

void LinePortHid::markUnplugged(const QString& path) {
  // at() needs the path to be present; devicesChanged only passes paths it took from
  // pluggedUnits_. Nothing sets plugged back to true, so this unit refuses commands for good while
  // staying bound.
  Unit* unit = pluggedUnits_.at(path);
  pluggedUnits_.erase(path);
  unit->plugged = false;
  unit->handle.reset();
  notify({LineUnitEvent::Kind::Unplugged, unit->channel, unit->name, path});
}

void LinePortHid::bindDevices() {
  for (int channel = 1; channel <= kChannelCount; ++channel) {
    const auto& units = candidates_[channel - 1];
    if (units.empty()) continue;
    // The first unit found, unless it went away before the start-up.
    const auto first =
        std::find_if(units.begin(), units.end(), [](const auto& unit) { return unit->plugged; });
    // When every candidate has gone, index 0 is still selected, so the channel is bound to a dead
    // unit and Hid_Write reports it unplugged. Example: candidates [gone, back] select index 1.
    selected_[channel - 1] = first == units.end() ? 0 : int(first - units.begin());
    bind(channel);
  }
}

void LinePortHid::rebindDevices() {
  // Only the index chosen by bindDevices is used; candidates found later never take a channel
  // over.
  for (int channel = 1; channel <= kChannelCount; ++channel) bind(channel);
}

void LinePortHid::bind(int channel) {
  const int index = selected_[channel - 1];
  const auto& units = candidates_[channel - 1];
  if (index < 0 || index >= int(units.size())) return;
  Unit* unit = units[index].get();
  // Rebinding the unit already bound returns here, so no second Bound event is sent.
  if (bound_[channel - 1] == unit) return;
  bound_[channel - 1] = unit;
  notify({LineUnitEvent::Kind::Bound, channel, unit->name, unit->info.path});
}

Status LinePortHid::Hid_Write(int channel, LineCommand command) {
  if (!validChannel(channel)) {
    return Status::Error(QStringLiteral("no line channel %1").arg(channel));
  }
  Unit* unit = bound_[channel - 1];
  if (unit == nullptr)
    return Status::Error(QStringLiteral("channel %1 has no line unit").arg(channel));
  if (!unit->plugged) {
    return Status::Error(QStringLiteral("the unit of channel %1 was unplugged").arg(channel));
  }
  // Each failure above and below returns its error without sending anything, in this order: range,
  // binding, plug state, open, report size, send.
  if (Status opened = openUnit(*unit); !opened) return opened;
  Result<std::vector<uint8_t>> bytes =
      sizedLineReport(buildLineReport(command), unit->featureLength);
  if (!bytes) return bytes.status();
  Status sent = unit->handle->sendFeatureReport(*bytes);
  // Dropping the handle makes the next Hid_Write reopen it; featureLength is kept, so the
  // descriptor is not read again.
  if (!sent) unit->handle.reset();
  return sent;
}

Status LinePortHid::openUnit(Unit& unit) {
  if (unit.handle) return Status::Ok();
  Result<std::unique_ptr<HidHandle>> handle = bus_->open(unit.info);
  if (!handle) return handle.status();
  unit.handle = std::move(handle).value();
  // The length is worked out only at the first successful open. The fallback is set first, so an
  // unreadable or malformed descriptor, or one with no feature report (lineFeatureLength 0),
  // leaves kFallbackFeatureLength.
  if (unit.featureLength == 0) {
    unit.featureLength = kFallbackFeatureLength;
    if (Result<std::vector<uint8_t>> descriptor = bus_->reportDescriptor(unit.info)) {
      Result<HidReportLayout> layout = parseReportDescriptor(*descriptor);
      if (layout && lineFeatureLength(*layout) > 0) unit.featureLength = lineFeatureLength(*layout);
    }
  }
  return Status::Ok();
}

LineUnitStatus LinePortHid::unitStatus(int channel) const {
  LineUnitStatus status;
  // An out-of-range channel gets the default status: unbound, with 0 candidates.
  if (!validChannel(channel)) return status;
  status.candidates = int(candidates_[channel - 1].size());
  if (const Unit* unit = bound_[channel - 1]) {
    status.bound = true;
    status.plugged = unit->plugged;
    status.deviceName = unit->name;
    status.path = unit->info.path;
  }
  return status;
}

std::vector<QString> LinePortHid::deviceCandidates(int channel) const {
  std::vector<QString> names;
  if (!validChannel(channel)) return names;
  for (const auto& unit : candidates_[channel - 1]) names.push_back(unit->name);
  return names;
}

std::unique_ptr<LinePort> makeHidrawLinePort() {
  return std::make_unique<LinePortHid>(std::make_unique<HidrawBus>());
}

}  // namespace doruzudo
