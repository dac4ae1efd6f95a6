CONDUIT RECHARGE OVER THREE STEADY PERIODS: ONE ROW OF FIVE 100 BY 100 CELLS
FIXED HEADS 10 AND 9, PIPE NODES IN COLUMNS 2 AND 4
         1         1         5         3         1

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
10.0 9.5 9.5 9.5 9.0
       1.0         1       1.0                   0
       1.0         1       1.0                   0
       1.0         1       1.0                   0
