SAVED-FLOW ROUND TRIPS OF THE BOUNDARY PACKAGES: TWO LAYERS, ONE ROW OF 21 CELLS OF 1 M
COLUMN 1 FIXED AT 20, COLUMN 21 AT 0; A STEADY AND A TRANSIENT PERIOD; FLOW AND TRANSPORT
         2         1        21         2         4         1

         1         0
INTERNAL 1 (FREE) -1
-1 19*1 -1
INTERNAL 1 (FREE) -1
-1 19*1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
20.0 19*10.0 0.0
INTERNAL 1.0 (FREE) -1
20.0 19*10.0 0.0
       2.0         2       1.0        SS
       2.0         2       1.0        TR
