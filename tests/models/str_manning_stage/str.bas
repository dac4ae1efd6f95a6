STREAM STAGE BY MANNING'S EQUATION: ONE REACH OVER AN INACTIVE COLUMN
COLUMN 2 PINNED AT 50 BY A GENERAL-HEAD BOUNDARY
         1         1         2         1         4

         1         0
INTERNAL 1 (FREE) -1
0 1
    -999.0       0.0
CONSTANT       50.0
       1.0         1       1.0                   0
