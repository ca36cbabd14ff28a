From: x
The following shareware has been registered by nobody
