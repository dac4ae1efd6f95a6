UNCONFINED STRIP WHOSE CELL 20 DRIES: ONE LAYER, ONE ROW, 21 COLUMNS OF 10 BY 10
K = 10, BOTTOM 0 (5.8 AT COLUMN 20), TOP 20; COLUMN 1 FIXED AT 10, COLUMN 21 AT 5; START 9
         1         1        21         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
10.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 5.0
       1.0         1       1.0                   0
