From: CompuServe Shareware Registration [76711,1]
Subject: SWREG: TAVIK registered
Date: Mon, 03 Jun 1996 10:15:00 EST

The following shareware has been registered by:

Name:  John Smith
User ID:  [71234,567]
Company:  Acme Software
Address:  12 Main Street
                Suite 5
                Springfield
Country:  USA
Phone:  555-1234
-----------------------------------
State/Prov:  IL

Program:  TAVIK
Reg ID:  R-1001

Copies:  2
Fee:  1.234,50
Handling:  3,50

Please ship the registered version by mail.
