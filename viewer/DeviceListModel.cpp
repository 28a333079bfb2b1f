#include "viewer/DeviceListModel.h"

#include <algorithm>

#include "client/OfferedBuild.h"
#include "shared/Printable.h"

namespace kestrow::viewer {

namespace {

using client::SimulatorProgress;

constexpr std::string_view booted = "Booted";

}  // namespace

const SimDevice* DeviceListModel::device(const std::string& id) const {
    if (!state_) return nullptr;
    auto found = std::find_if(state_->devices.begin(), state_->devices.end(),
                              [&](const SimDevice& listed) { return listed.id == id; });
    return found == state_->devices.end() ? nullptr : &*found;
}

const DeviceListModel::Row* DeviceListModel::row(const std::string& id) const {
    auto found = std::find_if(rows_.begin(), rows_.end(),
                              [&](const Row& listed) { return listed.id == id; });
    return found == rows_.end() ? nullptr : &*found;
}

DeviceListModel::Update DeviceListModel::take(const HubState& state) {
    state_ = state;
    Update update;
    for (auto request = requests_.begin(); request != requests_.end();) {
        const SimDevice* listed = device(request->first);
        if (!listed) {
            update.notes.push_back(
                "A simulator that was asked for is no longer in the hub's list.");
            request = requests_.erase(request);
            continue;
        }
        request = settle(*listed, request->second, update) ? requests_.erase(request)
                                                           : std::next(request);
    }
    deploymentOutcomes(state, update);
    refreshRows();
    return update;
}

bool DeviceListModel::settle(const SimDevice& device, SimulatorProgress& progress, Update& update) {
    const std::string name = printable(device.name);
    switch (progress.take(device)) {
        case SimulatorProgress::Shown::working:
        case SimulatorProgress::Shown::waiting:
            return false;
        case SimulatorProgress::Shown::failed:
            update.notes.push_back(name + ": " + printable(*device.problem));
            return true;
        case SimulatorProgress::Shown::done:
            if (progress.action() == SimulatorProgress::Action::open) {
                update.streaming.push_back(device.id);
            } else {
                update.notes.push_back(name + " is shut down.");
            }
            return true;
    }
    return false;
}

void DeviceListModel::deploymentOutcomes(const HubState& state, Update& update) {
    if (!deployment_) return;
    for (const auto& outcome : deployment_->take(state)) {
        const std::string name = printable(outcome.name);
        if (outcome.passedOver) {
            update.notes.push_back(name +
                                   ": the hub passed it over (it was no longer booted, or busy). "
                                   "Nothing was installed.");
        } else if (outcome.problem) {
            update.notes.push_back(name + ": " + printable(*outcome.problem));
        } else if (outcome.isSource) {
            update.notes.push_back("Launched " + deployedName_ + " again in " + name +
                                   ", where it was built.");
        } else {
            update.notes.push_back("Launched " + deployedName_ + " on " + name + ".");
        }
    }
    if (deployment_->done()) deployment_.reset();
}

void DeviceListModel::clear() {
    state_.reset();
    order_.clear();
    requests_.clear();
    deployment_.reset();
    rows_.clear();
}

std::optional<std::string> DeviceListModel::offeredBuild() const {
    return state_ ? client::offeredBuild(*state_) : std::nullopt;
}

void DeviceListModel::refreshRows() {
    rows_.clear();
    if (!state_) return;
    const std::optional<Build>& build = state_->build;
    std::erase_if(order_, [this](const std::string& id) { return !device(id); });
    for (const SimDevice& listed : state_->devices) {
        if (std::find(order_.begin(), order_.end(), listed.id) == order_.end())
            order_.push_back(listed.id);
    }
    for (const std::string& id : order_) {
        const SimDevice& device = *this->device(id);
        Row row;
        row.id = device.id;
        row.name = printable(device.name);
        row.os = printable(device.os);
        row.state = printable(device.state);
        row.busy = device.isBusy;
        row.problem = printable(device.problem.value_or(""));
        const bool isBooted = device.state == booted;
        const auto request = requests_.find(device.id);
        const bool free = !device.isBusy && request == requests_.end();
        if (request != requests_.end()) {
            row.doing = request->second.action() == SimulatorProgress::Action::open
                            ? "Opening…"
                            : "Shutting down…";
        } else if (deployment_ && device.id == deployedTo_) {
            row.doing = "Deploying…";
        }
        row.canOpen = free;
        row.canShutDown = free && isBooted;
        // As the hub takes a deployment: to a booted, free iOS simulator other than
        // the build's source, one deployment at a time.
        row.canDeploy = free && isBooted && build && !deployment_ && device.platform() == "iOS" &&
                        device.id != build->source;
        rows_.push_back(std::move(row));
    }
}

DeviceListModel::Opened DeviceListModel::open(const std::string& id) {
    const Row* shown = row(id);
    if (!shown || !shown->canOpen) return Opened::refused;
    const SimDevice& listed = *device(id);
    if (listed.state == booted && !listed.problem) return Opened::watchable;
    return ask(SimulatorProgress::Action::open, id) ? Opened::followed : Opened::refused;
}

bool DeviceListModel::shutDown(const std::string& id) {
    return ask(SimulatorProgress::Action::shutdown, id);
}

bool DeviceListModel::ask(SimulatorProgress::Action action, const std::string& id) {
    const Row* shown = row(id);
    if (!shown ||
        !(action == SimulatorProgress::Action::open ? shown->canOpen : shown->canShutDown))
        return false;
    requests_.emplace(id, SimulatorProgress(action, *device(id)));
    refreshRows();
    return true;
}

std::optional<Deployment> DeviceListModel::deploy(const std::string& id) {
    const Row* shown = row(id);
    if (!shown || !shown->canDeploy) return std::nullopt;
    Deployment deployment{*state_->build, {id}};
    deployment_.emplace(*state_, deployment.targets);
    deployedName_ = printable(deployment.build.name);
    deployedTo_ = id;
    refreshRows();
    return deployment;
}

}  // namespace kestrow::viewer
