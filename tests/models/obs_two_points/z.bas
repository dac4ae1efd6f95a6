ZONE BUDGET MODEL Z1: ONE LAYER, ONE ROW, FOUR COLUMNS OF 100 BY 100
TRANSMISSIVITY 100, COLUMN 1 FIXED AT 10, A WELL OF -100 IN COLUMN 4
         1         1         4         2         4
 11 21  0  0  0  0  0  0  0  0  0  0  0  0 19  0  0  0  0  0  0 22  0  0  0  0  0 16  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1
    -999.0       0.0
CONSTANT       10.0
       1.0         1       1.0                   0
       1.0         1       1.0                   0
