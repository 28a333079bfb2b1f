#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/DeploymentProgress.h"
#include "client/SimulatorProgress.h"
#include "shared/Deployment.h"
#include "shared/HubState.h"

namespace kestrow::viewer {

// What the device list window shows of a hub and what its buttons may do, without
// a widget: a row per simulator of the latest hub state, the build it offers, and
// the requests the user made from it followed through the states that come after
// (SimulatorProgress, DeploymentProgress). A request goes out only from a row whose
// button is enabled; the hub would ignore the others. Each simulator keeps its row
// whatever order the hub lists them in: a new one comes at the end, a gone one's
// row goes. Lives on the GUI thread.
class DeviceListModel {
  public:
    struct Row {
        std::string id;
        std::string name;  // made printable, as every text here
        std::string os;
        std::string state;
        bool busy = false;
        std::string problem;  // empty without one
        std::string doing;    // what a request from here is waiting for: "Opening…", …
        bool canOpen = false;
        bool canShutDown = false;
        bool canDeploy = false;
    };

    // What a new state settled.
    struct Update {
        std::vector<std::string>
            streaming;                   // ids of opened simulators whose stream can be watched now
        std::vector<std::string> notes;  // outcomes and failures, for the user
    };

    Update take(const HubState& state);
    void clear();  // the hub is gone: nothing listed, nothing pending

    const std::vector<Row>& rows() const { return rows_; }
    const Row* row(const std::string& id) const;
    std::optional<std::string> offeredBuild() const;
    bool listed() const { return state_.has_value(); }

    // What an open came to.
    enum class Opened {
        refused,   // the row's button is not enabled
        followed,  // the model follows it through the states to come
        // The simulator already is what an open makes it (booted, free, without a
        // problem): its stream can be watched now, and nothing is pending. The hub
        // ignores an open of a simulator it streams, and no state may follow.
        watchable,
    };

    // The requests, when the row's button is enabled; then the model follows them.
    Opened open(const std::string& id);
    bool shutDown(const std::string& id);
    std::optional<Deployment> deploy(const std::string& id);

  private:
    const SimDevice* device(const std::string& id) const;
    bool ask(client::SimulatorProgress::Action action, const std::string& id);
    // Whether the state settled the request.
    static bool settle(const SimDevice& device, client::SimulatorProgress& progress,
                       Update& update);
    void deploymentOutcomes(const HubState& state, Update& update);
    void refreshRows();

    std::optional<HubState> state_;
    std::map<std::string, client::SimulatorProgress> requests_;  // by id, until settled
    std::optional<client::DeploymentProgress> deployment_;
    std::string deployedName_;
    std::string deployedTo_;  // the id of the deployment's target
    std::vector<Row> rows_;
    std::vector<std::string> order_;  // the ids as first listed
};

}  // namespace kestrow::viewer
