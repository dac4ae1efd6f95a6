UNCONFINED STRIP: ONE LAYER, ONE ROW, 21 COLUMNS OF 10 BY 10, CONVERTIBLE
K = 10 ON A BOTTOM AT 0 UNDER A TOP AT 20, COLUMN 1 FIXED AT 10, COLUMN 21 AT 5
         1         1        21         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
10.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 9.0 5.0
       1.0         1       1.0                   0
