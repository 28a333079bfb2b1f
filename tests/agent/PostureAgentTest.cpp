#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "agent/ControlRecord.h"
#include "agent/GravityState.h"
#include "agent/PostureAgent.h"

namespace kestrow::agent {
namespace {

using ::testing::ElementsAre;

// Records what the agent asks of the device.
struct RecordingDevice : DeviceServices {
    std::vector<nlohmann::json> services;
    std::vector<std::string> calls;
    bool refuse = false;

    std::uint64_t addService(const nlohmann::json& properties) override {
        if (refuse) return 0;
        services.push_back(properties);
        return services.size();
    }
    void dispatchVendorEvent(std::uint64_t service, std::uint32_t page, std::uint32_t usage,
                             const std::vector<std::uint8_t>& data) override {
        calls.push_back("vendor " + std::to_string(service) + " " + std::to_string(page) + " " +
                        std::to_string(usage) + " " + std::to_string(data.size()));
        records.push_back(data);
    }
    void dispatchKeyboardEvent(std::uint64_t service, std::uint32_t page, std::uint32_t usage,
                               bool down) override {
        calls.push_back("key " + std::to_string(service) + " " + std::to_string(page) + " " +
                        std::to_string(usage) + (down ? " down" : " up"));
    }
    void startAngleUpdates(std::function<void(double)> onSample) override {
        onSample(90);
        onSample(12.345);
    }
    void setNotificationState(const std::string& name, std::uint64_t state) override {
        calls.push_back("state " + name + " " + std::to_string(state));
    }
    void postNotification(const std::string& name) override { calls.push_back("post " + name); }

    std::vector<std::vector<std::uint8_t>> records;
};

struct AgentRun {
    int status;
    std::string output;
    std::string errors;
};

AgentRun run(RecordingDevice& device, const std::string& input) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    int status = runPostureAgent(device, in, out, err, {.settle = std::chrono::microseconds(0)});
    auto text = [](std::FILE* file) {
        std::fflush(file);
        std::rewind(file);
        std::string content;
        for (int c; (c = std::fgetc(file)) != EOF;) content += static_cast<char>(c);
        std::fclose(file);
        return content;
    };
    std::fclose(in);
    return {status, text(out), text(err)};
}

TEST(PostureAgent, RegistersBothServicesAndReportsTheHinge) {
    RecordingDevice device;
    AgentRun result = run(device, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "hinge 90.0\nhinge 12.3\n");
    ASSERT_EQ(device.services.size(), 2u);
    EXPECT_EQ(device.services[0], nlohmann::json::parse(R"({
        "PrimaryUsagePage": 65377, "PrimaryUsage": 91,
        "DeviceUsagePairs": [{"DeviceUsagePage": 65377, "DeviceUsage": 91}],
        "Transport": "CoreDevice", "Product": "Kestrow",
        "VendorID": 0, "ProductID": 0, "VersionNumber": 0, "ReportInterval": 8000})"));
    EXPECT_EQ(device.services[1]["PrimaryUsagePage"], 11);
    EXPECT_EQ(device.services[1]["Built-In"], true);
}

TEST(PostureAgent, TurnsCommandsIntoEvents) {
    RecordingDevice device;
    AgentRun result = run(device,
                          "angle 200\nturn portrait\nturn sideways\ngravity 0 -1 0\ndown 12 "
                          "233\nup 12 233\nnonsense\n");
    EXPECT_EQ(result.status, 0);
    std::string gravity = std::to_string(gravityState(0, -1, 0));
    EXPECT_THAT(device.calls,
                ElementsAre("vendor 1 65377 91 152", "vendor 1 65377 91 156",
                            "state com.kestrow.gravity " + gravity, "post com.kestrow.gravity",
                            "key 2 12 233 down", "key 2 12 233 up"));
    EXPECT_EQ(device.records[0], controlRecord(kHingeControl, 180.0));
}

TEST(PostureAgent, ALongLineIsReadAsSeveral) {
    RecordingDevice device;
    // 127 bytes fill the line buffer; the rest of the line is a command of its own.
    run(device, std::string(127, 'x') + "angle 45\n" + std::string(5000, '\xff') + "\n");
    ASSERT_EQ(device.records.size(), 1u);
    EXPECT_EQ(device.records[0], controlRecord(kHingeControl, 45.0));
}

TEST(PostureAgent, ADeviceWithoutServicesFailsToStart) {
    RecordingDevice device;
    device.refuse = true;
    AgentRun result = run(device, "angle 90\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "This iOS version changed its input interfaces\n");
    EXPECT_TRUE(device.calls.empty());
    EXPECT_EQ(result.output, "");
}

}  // namespace
}  // namespace kestrow::agent
