#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/desktop/Panel.h"

namespace kestrow {

// The panel's states worth seeing, shared by the panel's tests and the tool that
// writes a picture of each: what the model holds, and what the user did then.
struct PanelState {
    std::string name;  // also the picture's file name
    PanelFacts facts = {};
    std::function<void(Panel&)> act = {};
};

std::vector<PanelState> panelStates();

// The actions of a panel that calls nothing outside: the login item cannot be
// changed and says so, the rest is counted in `calls`.
struct SampleActions {
    std::vector<std::string> calls;
    static constexpr const char* loginFailure =
        "Could not create the folder /home/you/.config/autostart: Permission denied.";
    Panel::Actions actions();
};

// Presses a button of the panel by its object name.
void press(Panel& panel, const char* name);

}  // namespace kestrow
