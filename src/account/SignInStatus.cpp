#include "account/SignInStatus.h"

namespace {
int s_status = 0;
}

int signInStatus()
{
    return s_status;
}

void setSignInStatus(int status)
{
    s_status = status;
}
