RECHARGE SHARE: ONE SEGMENT UNDER AN INACTIVE OVERLAND NODE, ITS CELL DRAINED
BY A FIXED CELL BESIDE IT
         1         1         2         1         1

         1         0
INTERNAL 1 (FREE) -1
1 -1
    -999.0       0.0
CONSTANT       9.4
       1.0         1       1.0        SS         0
