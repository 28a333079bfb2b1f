/*
 * Runs the gateway and hands its result back as exit status.
 */
#include "web/gateway/GatewayProgram.h"

int main() {
    return kestrow::web::runGateway();
}
