/*
 * Signs the player in when the scene starts and again on retry, both through signIn. The static
 * client pointer means that only the first sign-in of the process activates the client.
 */
#include "services/GPGSAuthentication.h"

#include "services/sign_in.h"

void GPGSAuthentication::describe(::platform::Describer<GPGSAuthentication>& d) {
    d.field("mainText", &GPGSAuthentication::mainText);
    d.field("failureButtons", &GPGSAuthentication::failureButtons);
    d.operation("retry", &GPGSAuthentication::retry);
    d.operation("playOffline", &GPGSAuthentication::playOffline);
}

void GPGSAuthentication::start() { signIn(); }

void GPGSAuthentication::signIn() {
    // Inside this class the member platform hides the namespace of that name, hence the leading
    // colons.
    if (!platform) platform = &::platform::gameServices().activate({.debugLog = true});
    services::authenticate(*this, alive_, {mainText, failureButtons}, "Logged in successfully!");
}

void GPGSAuthentication::retry() {
    // Cleared first, so that it cannot wipe what the new attempt reports.
    services::clearFailure({mainText, failureButtons});
    signIn();
}

void GPGSAuthentication::playOffline() { services::playOffline(*this); }
