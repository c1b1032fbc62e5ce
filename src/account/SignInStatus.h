#pragma once

// 201 while the program counts as signed in, 0 otherwise. UI thread only.
int signInStatus();
void setSignInStatus(int status);
