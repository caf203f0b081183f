// Resource numbers of the Windows runner, shared by quenvar.rc and the code.
#ifndef QUENVAR_RUNNER_RESOURCE_H
#define QUENVAR_RUNNER_RESOURCE_H

#define IDI_APP_ICON 101

#endif
