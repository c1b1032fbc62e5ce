#pragma once

// 201 while the user is signed in, 0 after sign-out; any other value means not signed in.
int signInStatus();
void setSignInStatus(int status);
inline bool isSignedIn()
{
    return signInStatus() == 201;
}
